// A library with each kind of writable data the state check must find, beside constants, a
// vtable and type information it must pass.
#include <string>
#include <vector>

namespace fixture {

int gCounter = 0;
std::vector<int> gList;
thread_local int tCalls = 0;
volatile int gSignalled = 0;  // the fixture's allow-list names this one

namespace {
const char* gName = "first";  // the pointer itself can be pointed elsewhere
}  // namespace

constexpr int kLimit = 5;
const char* const kGreeting = "hello";
const int kTable[] = {1, 2, 3};

struct Shape {
  virtual ~Shape() = default;
  virtual int Corners() const { return kTable[0]; }
};
struct Square : Shape {
  int Corners() const override { return 4; }
};

int Next() {
  static int calls = 0;
  ++tCalls;
  gList.push_back(calls);
  return ++calls + gCounter + kLimit + gSignalled;
}

const char* Name() { return gName; }
void Rename(const char* name) { gName = name; }
const char* Greeting() { return kGreeting; }
Shape* MakeSquare() { return new Square; }

}  // namespace fixture
