#include "api_reply.h"

void ApiReply::json(httplib::Response& res, int status, const Json& body)
{
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void ApiReply::ok(httplib::Response& res, const Json& data)
{
    Json body;
    body["success"] = true;
    body["data"] = data;
    json(res, 200, body);
}

void ApiReply::error(httplib::Response& res, int status, const std::string& message)
{
    Json body;
    body["success"] = false;
    body["message"] = message;
    json(res, status, body);
}

void ApiReply::unauthorized(httplib::Response& res)
{
    error(res, 401, "Unauthorized");
}

void ApiReply::superseded(httplib::Response& res, SupersededShape shape)
{
    Json body;
    body["success"] = false;
    if (shape == SupersededShape::ErrorsCode) {
        body["message"] = "Signed in on another machine.";
        body["errors"] = {{"code", "SESSION_SUPERSEDED"}};
    } else {
        body["message"] = "This account is now signed in on another PC.";
        body["code"] = "SESSION_SUPERSEDED";
    }
    json(res, 401, body);
}

std::optional<ApiReply::Json> ApiReply::objectBody(const httplib::Request& req, httplib::Response& res)
{
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        error(res, 400, "The request body must be a JSON object.");
        return std::nullopt;
    }
    return body;
}
