#pragma once
#include "http_support.h"
#include "services.h"

namespace companion {

// POST /api/chat/proxy: the chat-completions request, plus `provider`, forwarded with the
// administrator's key for that provider. A streamed answer is passed on piece by piece as it
// arrives; the handler's worker is free again as soon as the provider's answer has begun.
void proxy_chat(Services& services, const http::Request& request, http::Response& response);

}  // namespace companion
