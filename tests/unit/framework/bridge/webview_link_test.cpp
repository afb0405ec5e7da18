// The link's answers to a web view's messages: the first of a turn at once, the small ones after it
// together in one script at the turn's end, and everything in the order it was sent.
#include "framework/bridge/webview_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/bridge/reply_scripts.h"
#include "tests/unit/framework/bridge/fake_platform.h"

namespace tarnwell::bridge {
namespace {

class WebViewLinkAnswersTest : public ::testing::Test {
 protected:
  WebViewLinkAnswersTest() { link->bind(&window); }

  // Sends `text` as the answer of a message that arrived in the current document.
  void answer(const std::string& text) { answer_from(text, link->document()); }
  void answer_from(const std::string& text, std::uint64_t document) {
    link->send_answer([this](std::string sent) { answered.push_back(std::move(sent)); }, text,
                      document);
  }

  testing::FakePlatform platform;
  testing::FakeWindow window;
  std::shared_ptr<WebViewLink> link = std::make_shared<WebViewLink>(platform, "main", "main");
  std::vector<std::string> answered;
};

TEST_F(WebViewLinkAnswersTest, AnswersAfterTheFirstOfATurnTravelTogetherAtItsEnd) {
  answer("1 10");
  answer("2 {\"a\":1}");
  answer("3 \"x\"");
  EXPECT_EQ(answered, std::vector<std::string>{"1 10"});
  EXPECT_TRUE(window.scripts.empty());

  platform.run_posted();  // the turn ends
  EXPECT_EQ(window.scripts, std::vector<std::string>{message_answers_script(
                                std::vector<std::string>{"2 {\"a\":1}", "3 \"x\""})});
  EXPECT_EQ(answered, std::vector<std::string>{"1 10"});

  // The next turn's first answer goes at once again.
  answer("4 null");
  EXPECT_EQ(answered, (std::vector<std::string>{"1 10", "4 null"}));
  platform.run_posted();
  EXPECT_EQ(window.scripts.size(), 1u);
}

TEST_F(WebViewLinkAnswersTest, AScriptEvaluatedWithinTheTurnGoesAfterTheWaitingAnswers) {
  answer("1 1");
  answer("2 2");
  answer("3 3");
  link->evaluate("later()");
  EXPECT_EQ(window.scripts,
            (std::vector<std::string>{
                message_answers_script(std::vector<std::string>{"2 2", "3 3"}), "later()"}));
  platform.run_posted();
  EXPECT_EQ(window.scripts.size(), 2u);
  EXPECT_EQ(answered, std::vector<std::string>{"1 1"});
}

TEST_F(WebViewLinkAnswersTest, ALongBurstTravelsInScriptsOfBoundedSize) {
  // 100 answers of 8000 bytes after the first: a script for each 33 of them (264,000 bytes), and
  // the one left at the turn's end through its own answer.
  answer("0 0");
  std::vector<std::string> texts;
  for (int i = 1; i <= 100; ++i) {
    const std::string id = std::to_string(i);
    texts.push_back(id + " \"" + std::string(8000 - 3 - id.size(), 'a') + "\"");
    answer(texts.back());
  }
  platform.run_posted();
  ASSERT_EQ(window.scripts.size(), 3u);
  for (std::size_t script = 0; script < 3; ++script) {
    EXPECT_EQ(window.scripts[script],
              message_answers_script(std::span(texts).subspan(script * 33, 33)));
  }
  EXPECT_EQ(answered, (std::vector<std::string>{"0 0", texts.back()}));
}

TEST_F(WebViewLinkAnswersTest, SomeAnswersGoThroughTheirOwnAnswerInOrder) {
  const std::string large = "5 \"" + std::string(kInlineJsonLimit, 'a') + "\"";

  // A single waiting answer needs no script.
  answer("1 1");
  answer("2 2");
  platform.run_posted();
  EXPECT_EQ(answered, (std::vector<std::string>{"1 1", "2 2"}));

  // A large answer goes on its own, after those that wait.
  answered.clear();
  answer("3 3");
  answer("4 4");
  answer(large);
  EXPECT_EQ(answered, (std::vector<std::string>{"3 3", "4 4", large}));
  platform.run_posted();

  // An answer of a document that has ended goes to that document, not as a script to this one.
  answered.clear();
  const std::uint64_t old_document = link->document();
  answer("6 6");
  link->end_document();
  answer_from("7 7", old_document);
  EXPECT_EQ(answered, (std::vector<std::string>{"6 6", "7 7"}));
  platform.run_posted();

  // Answers that wait when their document ends go the same way.
  answered.clear();
  answer("8 8");
  answer("9 9");
  answer("10 10");
  link->end_document();
  EXPECT_EQ(answered, (std::vector<std::string>{"8 8", "9 9", "10 10"}));
  platform.run_posted();
  EXPECT_TRUE(window.scripts.empty());
}

}  // namespace
}  // namespace tarnwell::bridge
