/*
 * Sends malformed and misdirected requests and checks that each gets one of its expected error
 * statuses, with a JSON message body where the case asks for one. Requests that need no session go
 * from the hostile device first. Then the honest device opens a session, and requests naming it,
 * with placeholders filled from that session, are sent from both devices. Finally the real upload
 * must still succeed, leave only its file in the destination, and free the receiver for a new
 * offer.
 */
#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// One hostile request and the answers that are right for it. `json`: the answer carries the
// receiver's {"message": ...} form (answers made before any route is found need not).
struct Case {
  std::string name;
  std::string request;
  // Any one of these passes; none holds 0, so a connection closed without an answer fails its
  // case.
  std::set<int> statuses;
  bool json = true;
};

std::string withInfo(const nlohmann::json& info, const nlohmann::json& files) {
  return nlohmann::json{{"info", info}, {"files", files}}.dump();
}

// A change with a null value removes that key and any other value sets it: {"fileName": null}
// drops the name, {"size": "3"} makes the size a text.
nlohmann::json oneFile(nlohmann::json changes = nlohmann::json::object()) {
  nlohmann::json file = {{"id", "a"}, {"fileName", "a.txt"}, {"size", 3}, {"fileType", "text/plain"}};
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      file.erase(key);
    } else {
      file[key] = value;
    }
  }
  return {{"a", file}};
}

std::vector<Case> offersWithoutSession() {
  const auto info = senderInfo();
  const auto postOffer = [](const std::string& body) { return httpRequest("POST", offerPath, body); };
  // Cases with json false are answered before a route is found, so their bodies need not take the
  // message form.
  return {
      {"cut JSON", postOffer(R"({"info":{"alias":)"), {400}},
      {"empty body", postOffer(""), {400}},
      {"a list", postOffer("[]"), {400}},
      {"null", postOffer("null"), {400}},
      {"not UTF-8", postOffer("\xff\xfe{\"info\":1}"), {400}},
      {"info is a text", postOffer(withInfo("sender", oneFile())), {400}},
      {"files is a list", postOffer(withInfo(info, nlohmann::json::array({oneFile()["a"]}))), {400}},
      {"size is a text", postOffer(withInfo(info, oneFile({{"size", "3"}}))), {400}},
      {"no file name", postOffer(withInfo(info, oneFile({{"fileName", nullptr}}))), {400}},
      {"no info", postOffer(nlohmann::json{{"files", oneFile()}}.dump()), {400}},
      {"no files", postOffer(nlohmann::json{{"info", info}}.dump()), {400}},
      {"empty files", postOffer(withInfo(info, nlohmann::json::object())), {400}},
      {"absurd Content-Length",
       httpRequest("POST", offerPath, "{}", "Content-Length: 1000000000000000000\r\n"),
       {400, 413}},
      {"20 KB header",
       httpRequest("POST", offerPath, "{}", "X-Filler: " + std::string(20'000, 'a') + "\r\n"),
       {431}},
      {"GET on the offer route", httpRequest("GET", offerPath), {404, 405}, false},
      {"made-up method", httpRequest("BREW", offerPath), {400, 404, 405, 501}, false},
      {"unknown route", httpRequest("POST", "/api/Zephrin/v2/everything"), {404}, false},
      {"upload without a session",
       httpRequest("POST", uploadPath + "?sessionId=s&fileId=a&token=t", "abc"),
       {409}},
      {"cancel without a session", httpRequest("POST", "/api/Zephrin/v2/cancel?sessionId=s"), {403}},
  };
}

// Placeholders {session}, {token} stand for the accepted offer's values. From any device but the
// session's own, every upload is refused before its query is looked at (403).
std::vector<Case> requestsDuringSession() {
  // The default body "abc" has the 3 bytes that file a was offered with.
  const auto upload = [](const std::string& query, const std::string& body = "abc") {
    return httpRequest("POST", uploadPath + query, body);
  };
  // The running session makes a second offer 409; cases listing 400 lack or garble a parameter,
  // which may be refused before the session is looked up.
  return {
      {"a second offer", httpRequest("POST", offerPath, offer({{"b", "b.txt", 1}})), {409}},
      {"unknown session", upload("?sessionId=nope&fileId=a&token={token}"), {403}},
      {"unknown file", upload("?sessionId={session}&fileId=nope&token={token}"), {403}},
      {"wrong token", upload("?sessionId={session}&fileId=a&token=nope"), {403}},
      {"no token", upload("?sessionId={session}&fileId=a"), {400, 403}},
      {"no session id", upload("?fileId=a&token={token}"), {400, 403}},
      {"garbled query", upload("?sessionId=%ZZ&fileId=%&token=%G1&&=&%00=%00"), {400, 403}},
      {"query of 8 KB", upload("?sessionId={session}&fileId=a&token=" + std::string(8000, 'x')), {403}},
      {"cancel of another session", httpRequest("POST", "/api/Zephrin/v2/cancel?sessionId=nope"), {403}},
  };
}

// Replaces every occurrence of each placeholder; tokens.at throws when the session holds no token
// for a.
std::string filled(std::string text, const AcceptedOffer& session) {
  for (const auto& [key, value] : {std::pair{std::string("{session}"), session.sessionId},
                                   std::pair{std::string("{token}"), session.tokens.at("a")}}) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
      text.replace(at, key.size(), value);
  }
  return text;
}

void expectAnswered(const Case& c, const Reply& reply) {
  SCOPED_TRACE(c.name);
  EXPECT_TRUE(c.statuses.count(reply.status)) << "status " << reply.status << ": " << reply.body;
  if (c.json && reply.status != 0) {
    EXPECT_TRUE(reply.isJsonMessage()) << reply.body;
  }
}

TEST_F(HostileTest, malformed_requests_get_an_error_answer_and_honest_offers_still_go_through) {
  start();
  for (const auto& c : offersWithoutSession()) {
    expectAnswered(c, exchange(hostileDevice, port(), c.request));
  }

  const AcceptedOffer session = offerAccepted(honestDevice, {{"a", "a.txt", 3}});
  // Checked before the loop, since filled needs a token for file a.
  ASSERT_EQ(session.tokens.count("a"), 1u);
  for (const auto& c : requestsDuringSession()) {
    // From the hostile device, and again from the session's own device: neither may pass.
    expectAnswered(c, exchange(hostileDevice, port(), filled(c.request, session)));
    expectAnswered(c, exchange(honestDevice, port(), filled(c.request, session)));
  }

  // The right upload still succeeds, so no refused request used up the session.
  EXPECT_EQ(post(honestDevice, uploadTarget(session, "a"), "abc").status, 200);
  EXPECT_EQ(destinationEntries(), std::set<std::string>{"a.txt"});
  // Accepted now, where the same offer got 409 during the session: the finished upload left the
  // receiver free.
  offerAccepted(honestDevice, {{"b", "b.txt", 1}});
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
