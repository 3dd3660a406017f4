#include "core/mirror_failure_text.h"

#include "core/api_exception.h"
#include "core/bridge_error.h"

QString MirrorFailureText::of(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& apiError) {
        return apiError.toString();
    } catch (const BridgeError& bridgeError) {
        return bridgeError.toString();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
