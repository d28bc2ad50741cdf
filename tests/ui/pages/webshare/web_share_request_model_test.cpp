// The web share page's list of browsers: a crowd changes it row by row, never as a whole.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "pages/webshare/web_share/web_share_request_model.h"

namespace kestrow {
namespace {

WebShareRequest browser(int i, bool waiting = false) {
  const std::string ip = "192.168.1." + std::to_string(i);
  return WebShareRequest{ip, "Chrome (Windows)", ip, waiting, std::string("windows")};
}

std::vector<std::string> shown(const WebShareRequestModel& model) {
  std::vector<std::string> out;
  for (int row = 0; row < model.rowCount(); ++row)
    out.push_back(model.data(model.index(row), WebShareRequestModel::ipRole).toString().toStdString());
  return out;
}

TEST(WebShareRequestList, browsers_arriving_answered_and_leaving_change_only_their_own_rows) {
  WebShareRequestModel model;
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

  std::vector<WebShareRequest> requests;
  for (int i = 1; i <= 300; ++i) {
    requests.push_back(browser(i, true));
    model.update(requests);
  }
  EXPECT_EQ(model.count(), 300);
  EXPECT_EQ(inserted.size(), 300);

  // One is answered: its row changes, no other.
  requests[4].waiting = false;
  model.update(requests);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 4);
  EXPECT_FALSE(model.data(model.index(4), WebShareRequestModel::waitingRole).toBool());

  // Browsers leave from the middle and the end while a new one comes.
  std::vector<WebShareRequest> next;
  for (int i = 0; i < 300; ++i)
    if (i % 3 != 0) next.push_back(requests[static_cast<std::size_t>(i)]);
  next.push_back(browser(301));
  model.update(next);
  EXPECT_EQ(removed.size(), 100);
  EXPECT_EQ(inserted.size(), 301);
  std::vector<std::string> expected;
  for (const auto& request : next) expected.push_back(request.ip);
  EXPECT_EQ(shown(model), expected);

  // Everyone gone.
  model.update({});
  EXPECT_EQ(model.count(), 0);
  EXPECT_EQ(resets.size(), 0) << "the list was rebuilt";
}

}  // namespace
}  // namespace kestrow
