#pragma once

#include <utility>

#include "services/cloud/api_service.h"

// The one door through which tests reach the cloud client's own request
// core and token handling; the program goes through the named endpoints.
class ApiServiceTestAccess
{
public:
#define ZK_FORWARD(member)                                                                                   \
    template <typename... Args> static auto member(Args&&... args)                                           \
    {                                                                                                        \
        return ApiService::member(std::forward<Args>(args)...);                                              \
    }
    ZK_FORWARD(_jwtExp)
    ZK_FORWARD(_refreshJwtIfExpiring)
    ZK_FORWARD(_doRefreshJwt)
    ZK_FORWARD(_post)
    ZK_FORWARD(_put)
    ZK_FORWARD(_get)
    ZK_FORWARD(_parseResponse)
    ZK_FORWARD(_getToken)
#undef ZK_FORWARD

    // A session held in memory only, as after a sign-in, without the store.
    static void holdToken(const QString& token)
    {
        ApiService::_jwt = token;
    }
};
