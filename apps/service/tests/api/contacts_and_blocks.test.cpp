// The address book and the list of blocked people: each user's own, invisible to everyone else.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::json_of;
using test_support::Party;
using test_support::SignedIn;
using test_support::TestService;

// Wraps the three contact requests, each made with the token of the user passed in, so a test can
// act as the owner or as a stranger on the same service. add and remove answer the raw response
// for its status to be checked, while list goes straight to the JSON body.
class ContactsTest : public ::testing::Test {
 protected:
  test_support::ClientResponse add(const SignedIn& user, json entry) {
    return service_.call(verb::post, "/api/v1/contacts", entry, user.access_token);
  }
  json list(const SignedIn& user) {
    return json_of(service_.call(verb::get, "/api/v1/contacts", std::nullopt, user.access_token));
  }
  // Takes a contact as add or list answered it and uses its ID; an object without one makes the
  // lookup throw.
  test_support::ClientResponse remove(const SignedIn& user, const json& contact) {
    return service_.call(verb::delete_, "/api/v1/contacts/" + contact.at("id").get<std::string>(),
                         std::nullopt, user.access_token);
  }

  TestService service_;
  // Must stay below service_: members are initialised in the order they are declared, and this one
  // calls the service.
  SignedIn owner_ = service_.account("owner@example.com");
};

TEST_F(ContactsTest, EntriesAreListedByNameAndRemovedOneByOne) {
  EXPECT_EQ(list(owner_), json::array());
  // The entry that sorts last is added first, so the listing below can't pass by keeping the order
  // of insertion.
  const auto office = add(owner_, {{"name", "  zeta office "}, {"devicePublicId", "123456789"}});
  ASSERT_EQ(office.result(), status::created) << office.body();
  const auto desk = json_of(add(owner_, {{"name", "Alpha desk"}, {"devicePublicId", "987654321"}}));
  const auto saved = json_of(office);
  EXPECT_EQ(saved.at("name"), "zeta office") << "the name is trimmed";
  EXPECT_EQ(saved.at("devicePublicId"), "123456789");
  EXPECT_FALSE(saved.at("id").get<std::string>().empty());
  EXPECT_EQ(list(owner_), json::array({desk, saved})) << "by name, whatever the case";

  EXPECT_EQ(remove(owner_, desk).result(), status::no_content);
  EXPECT_EQ(list(owner_), json::array({saved}));
  // A second removal of the same contact finds nothing, so it is a 404 and not a silent success.
  expect_problem(remove(owner_, desk), status::not_found);
}

TEST_F(ContactsTest, AnotherUsersAddressBookIsInvisible) {
  const auto saved = json_of(add(owner_, {{"name", "Office"}, {"devicePublicId", "123456789"}}));
  const auto stranger = service_.guest();
  EXPECT_EQ(list(stranger), json::array());
  // Someone else's contact is answered like one that doesn't exist, and the owner's list is read
  // again to show that the attempt removed nothing.
  expect_problem(remove(stranger, saved), status::not_found);
  EXPECT_EQ(list(owner_), json::array({saved}));
  // The same ID may stand in everyone's address book.
  EXPECT_EQ(add(stranger, {{"name", "Office"}, {"devicePublicId", "123456789"}}).result(),
            status::created);
}

TEST_F(ContactsTest, BadEntriesAreRefusedAndNothingIsSaved) {
  // This entry is also what the last case collides with: its computer ID is already in the owner's
  // address book.
  const auto saved = json_of(add(owner_, {{"name", "Office"}, {"devicePublicId", "123456789"}}));
  const std::string eighty_one(81, 'x');
  // The last member is a fragment that the problem's title must contain: the field at fault, the
  // limit, or the ID that is already saved.
  struct Case {
    json entry;
    status refusal;
    std::string named;
  };
  // Each entry has one fault. The computer ID must be a string of exactly nine digits, so eight,
  // ten, spaces between groups, a letter and a JSON number are all refused. The last entry is well
  // formed but a duplicate, hence 409 instead of 400, and its title shows the ID in groups of
  // three although such spacing is refused as input.
  const std::vector<Case> cases{
      {{{"devicePublicId", "111222333"}}, status::bad_request, "'name'"},
      {{{"name", "   "}, {"devicePublicId", "111222333"}}, status::bad_request, "'name'"},
      {{{"name", 7}, {"devicePublicId", "111222333"}}, status::bad_request, "'name'"},
      {{{"name", eighty_one}, {"devicePublicId", "111222333"}}, status::bad_request, "80"},
      {{{"name", "Desk"}}, status::bad_request, "'devicePublicId'"},
      {{{"name", "Desk"}, {"devicePublicId", "11122233"}}, status::bad_request, "nine digits"},
      {{{"name", "Desk"}, {"devicePublicId", "1112223334"}}, status::bad_request, "nine digits"},
      {{{"name", "Desk"}, {"devicePublicId", "111 222 333"}}, status::bad_request, "nine digits"},
      {{{"name", "Desk"}, {"devicePublicId", "11122233x"}}, status::bad_request, "nine digits"},
      {{{"name", "Desk"}, {"devicePublicId", 111222333}}, status::bad_request, "'devicePublicId'"},
      {{{"name", "Again"}, {"devicePublicId", "123456789"}}, status::conflict, "123 456 789"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.entry.dump());
    const auto response = add(owner_, bad.entry);
    expect_problem(response, bad.refusal);
    EXPECT_NE(json_of(response).at("title").get<std::string>().find(bad.named), std::string::npos)
        << response.body();
  }
  // Checked once after all the cases: the first contact is still there, unchanged, and no refused
  // entry was stored beside it.
  EXPECT_EQ(list(owner_), json::array({saved}));
}

TEST_F(ContactsTest, ANameIsMeasuredInCharactersNotBytes) {
  std::string eighty_letters;
  // Eighty letters of two UTF-8 bytes each make 160 bytes, so a limit of 80 counted in bytes would
  // refuse this name. The comparison at the end shows that it isn't cut short either.
  for (int index = 0; index < 80; ++index) {
    eighty_letters += "é";
  }
  const auto response = add(owner_, {{"name", eighty_letters}, {"devicePublicId", "123456789"}});
  ASSERT_EQ(response.result(), status::created) << response.body();
  EXPECT_EQ(json_of(response).at("name"), eighty_letters);
}

// Blocks come about through a session request, not by a call on the block list: a viewer asks for
// the host's computer and the host answers by blocking. The block method plays both sides, and the
// tests then read or lift the result through the blocks endpoints.
class BlocksTest : public ::testing::Test {
 protected:
  // The viewer asks for the host's computer and the host blocks the request.
  void block(const Party& viewer) {
    // There must be a pending request first, because the block route is addressed by the session's
    // ID. A viewer who is already blocked can't be passed in again, as this request would be
    // refused.
    const auto asked =
        service_.call(verb::post, "/api/v1/sessions",
                      json{{"devicePublicId", host_.public_id}, {"permissions", "ScreenView"}},
                      viewer.user.access_token);
    ASSERT_EQ(asked.result(), status::created) << asked.body();
    // Sent with the host's token: the block is made by the person whose computer was asked for.
    const auto blocked = service_.call(
        verb::post, "/api/v1/sessions/" + json_of(asked).at("id").get<std::string>() + "/block",
        json::object(), host_.user.access_token);
    ASSERT_EQ(blocked.result(), status::no_content) << blocked.body();
  }
  json list(const SignedIn& user) {
    return json_of(service_.call(verb::get, "/api/v1/blocks", std::nullopt, user.access_token));
  }

  // Declared before the two parties, whose initialisers sign in and add a computer through it.
  TestService service_;
  Party host_ = service_.with_device(service_.account("host@example.com"), "Front desk");
  Party viewer_ = service_.with_device(service_.account("viewer@example.com"), "Laptop");
};

TEST_F(BlocksTest, EachBlockNamesThePersonTheLatestFirst) {
  EXPECT_EQ(list(host_.user), json::array());
  block(viewer_);
  // Sets the two blocks five minutes apart, so their order is settled by time: the first carries
  // 09:00 and the second 09:05, and the later one is listed first.
  service_.clock().advance(std::chrono::minutes{5});
  block(service_.with_device(service_.guest(), "Kiosk"));
  const auto blocks = list(host_.user);
  ASSERT_EQ(blocks.size(), 2U);
  // A guest has no name or address to show, so the label is a fixed phrase; an account is shown by
  // its name with the address in brackets.
  EXPECT_EQ(blocks.at(0).at("label"), "Guest, not signed in");
  EXPECT_EQ(blocks.at(0).at("createdAtUtc"), "2026-12-14T09:05:00.000Z");
  EXPECT_EQ(blocks.at(1).at("label"), "Asha Rao (viewer@example.com)");
  EXPECT_EQ(blocks.at(1).at("createdAtUtc"), "2026-12-14T09:00:00.000Z");
  EXPECT_EQ(list(viewer_.user), json::array()) << "a block belongs to whoever made it";
}

TEST_F(BlocksTest, ABlockedPersonIsRefusedUntilTheOwnerLiftsTheBlock) {
  block(viewer_);
  // Repeats the same request from the viewer, so the change from refused to created can come from
  // nothing but the block being lifted.
  const auto ask = [this] {
    return service_.call(verb::post, "/api/v1/sessions",
                         json{{"devicePublicId", host_.public_id}, {"permissions", "ScreenView"}},
                         viewer_.user.access_token);
  };
  expect_problem(ask(), status::forbidden);
  // The block's ID is read from the host's list, since the block request itself answers without a
  // body to take it from.
  const auto path = "/api/v1/blocks/" + list(host_.user).at(0).at("id").get<std::string>();

  // Neither the blocked person nor anyone else can lift it.
  expect_problem(service_.call(verb::delete_, path, std::nullopt, viewer_.user.access_token),
                 status::not_found);
  // The failed attempt to lift the block must leave it in force, which a 404 alone wouldn't show.
  expect_problem(ask(), status::forbidden);

  EXPECT_EQ(service_.call(verb::delete_, path, std::nullopt, host_.user.access_token).result(),
            status::no_content);
  EXPECT_EQ(list(host_.user), json::array());
  EXPECT_EQ(ask().result(), status::created);
  // The block is gone after the first removal, so even its owner now gets a 404.
  expect_problem(service_.call(verb::delete_, path, std::nullopt, host_.user.access_token),
                 status::not_found);
}

}  // namespace
}  // namespace corvane::service
