#include "core/cloud/jwt_claims.h"

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

// The input is taken once as a whole token and once as the claims of a
// well-formed one, so that the JSON reading is reached without the fuzzer
// having to find base64 first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    JwtClaims::expiry(QString::fromUtf8(bytes));
    const QByteArray claims = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    JwtClaims::expiry(QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(claims) +
                      QStringLiteral(".c2ln"));
    return 0;
}
