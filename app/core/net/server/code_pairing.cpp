/*
 * Only a 403 whose JSON body is an object with a string "message" equal to pairingRefusedMessage
 * counts as a refusal; an unreadable body or any other shape gives false.
 */
#include "core/net/server/code_pairing.h"

#include "core/model/bounded_json.h"
#include "core/net/http/http_client.h"

namespace kestrow {

bool refusedByPerson(const HttpClientResponse& response) {
  if (response.status != 403) return false;
  const auto answer = tryReadBoundedJson(response.body);
  if (!answer || !answer->is_object()) return false;
  const auto message = answer->find("message");
  return message != answer->end() && message->is_string() &&
         message->get_ref<const std::string&>() == pairingRefusedMessage;
}

}  // namespace kestrow
