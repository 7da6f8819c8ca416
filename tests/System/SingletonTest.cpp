// A class with one object at a time that can be built again while the program runs.
#include <gtest/gtest.h>

#include "System/Singleton.h"
#include "TestSupport.h"

namespace {

class Panel : public System::Singleton<Panel> {
public:
  explicit Panel(int n) : number(n)
  {
    ++built;
    seenInConstructor = getPointer();
  }
  ~Panel() { seenInDestructor = getPointer(); }
  int number;
  static inline int built = 0;
  static inline Panel* seenInDestructor = nullptr;
  static inline Panel* seenInConstructor = nullptr;
};

} // namespace

TEST(Singleton, MissingInstanceFailsAndRecreationReplacesIt)
{
  const std::string text = TestSupport::exceptionText([] { Panel::getInstance(); });
  EXPECT_NE(text.find("singleton instance not created."), std::string::npos);
  Panel& first = Panel::createInstance(1);
  EXPECT_EQ(Panel::seenInConstructor, nullptr); // not offered before it is whole
  EXPECT_EQ(&Panel::getInstance(), &first);
  Panel& second = Panel::createInstance(2); // the old one goes first
  EXPECT_EQ(Panel::built, 2);
  EXPECT_EQ(Panel::getInstance().number, 2);
  EXPECT_EQ(&Panel::getInstance(), &second);
  Panel::destroyInstance();
  EXPECT_EQ(Panel::getPointer(), nullptr);
  EXPECT_EQ(Panel::seenInDestructor, &second); // still reachable while it goes
  Panel::createInstance(3);
  {
    Panel other(4); // built elsewhere: not the instance, and its end leaves the instance alone
    EXPECT_EQ(Panel::getInstance().number, 3);
  }
  EXPECT_EQ(Panel::getInstance().number, 3);
  Panel::destroyInstance();
  EXPECT_EQ(Panel::getPointer(), nullptr);
}
