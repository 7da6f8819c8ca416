// A class with one object at a time that can be built again while the program runs.
#include <gtest/gtest.h>

#include "System/Singleton.h"
#include "TestSupport.h"

namespace {

class Panel : public System::Singleton<Panel> {
public:
  explicit Panel(int n) : number(n) { ++built; }
  ~Panel() { seenInDestructor = getPointer(); }
  int number;
  static inline int built = 0;
  static inline Panel* seenInDestructor = nullptr;
};

} // namespace

TEST(Singleton, MissingInstanceFailsAndRecreationReplacesIt)
{
  const std::string text = TestSupport::exceptionText([] { Panel::getInstance(); });
  EXPECT_NE(text.find("singleton instance not created."), std::string::npos);
  Panel& first = Panel::createInstance(1);
  EXPECT_EQ(&Panel::getInstance(), &first);
  Panel& second = Panel::createInstance(2); // the old one goes first
  EXPECT_EQ(Panel::built, 2);
  EXPECT_EQ(Panel::getInstance().number, 2);
  EXPECT_EQ(&Panel::getInstance(), &second);
  Panel::destroyInstance();
  EXPECT_EQ(Panel::getPointer(), nullptr);
  EXPECT_EQ(Panel::seenInDestructor, &second); // still reachable while it goes
  {
    Panel owned(3); // owned elsewhere: registered for its life
    EXPECT_EQ(Panel::getInstance().number, 3);
  }
  EXPECT_EQ(Panel::getPointer(), nullptr);
}
