#pragma once

// The paths of the maker's services, shared by the clients and the stand-in service that tests and
// `scripts/run.sh --maker-standin` run against.
namespace kestrow::makerRoutes {

// The account and configuration service.
inline constexpr const char* startConfig = "/api/v1/start-info/start-config";
inline constexpr const char* functionHide = "/api/v1/function-use/list-function-hide";
inline constexpr const char* basicUserInfo = "/api/v1/start-info/basic-user-info";
inline constexpr const char* wxConfig = "/api/v1/wechat-login/wechat-login-config";
inline constexpr const char* wxLogin = "/api/v1/wechat-login/wechat-login-app";
inline constexpr const char* wxConfigPc = "/api/v1/wechat-login/wechat-login-qr-config";
inline constexpr const char* appleLogin = "/api/v1/account/apple-login";
inline constexpr const char* getSmsCode = "/api/v1/account/send-sms-code";
inline constexpr const char* smsLogin = "/api/v1/account/login-with-val-code";
inline constexpr const char* flashLogin = "/api/v1/account/flash-login";

// The action-report service: analytics batches, and where batches go before analytics has started.
inline constexpr const char* actionHandle = "/api/Action/Handle";
inline constexpr const char* traceHandle = "/mobile/api/free/action/handlenew";
inline constexpr const char* unitedSend = "/mobile/api/united/sendnew";

// Every route above, for the stand-in.
inline constexpr const char* all[] = {startConfig,  functionHide, basicUserInfo, wxConfig, wxLogin,
                                      wxConfigPc,   appleLogin,   getSmsCode,    smsLogin, flashLogin,
                                      actionHandle, traceHandle,  unitedSend};

}  // namespace kestrow::makerRoutes
