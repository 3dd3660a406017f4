#include "core/exception_text.h"

#include "core/api_exception.h"
#include "core/bridge_error.h"

QString ExceptionText::of(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& apiError) {
        return apiError.toString();
    } catch (const BridgeError& bridgeError) {
        return bridgeError.toString();
    } catch (const std::exception& other) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}
