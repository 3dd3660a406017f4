#pragma once

#include <optional>
#include <string>
#include <string_view>

// HS256 JSON Web Tokens. Verification checks the header's algorithm and the
// signature only; the claims (expiry, session) are the caller's business.
class JwtSigner
{
public:
    explicit JwtSigner(std::string key);

    // Signs the payload under the header {"alg":"HS256","typ":"JWT"}.
    std::string sign(std::string_view payloadJson) const;
    // Signs exactly the given header and payload texts.
    std::string signRaw(std::string_view headerJson, std::string_view payloadJson) const;
    // The payload text of a well-formed HS256 token with a valid signature.
    std::optional<std::string> verify(std::string_view token) const;

    static std::string base64UrlEncode(std::string_view bytes);
    static std::optional<std::string> base64UrlDecode(std::string_view text);

private:
    std::string _mac(std::string_view signingInput) const;

    std::string _key;
};
