#include "colchart/colchart.h"

#include "dualpage/dualpage.h"
#include "runtime/checks.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace colchart {

State state;

namespace {

constexpr uint8_t kColourText = 3;

// The pixel of levels (red, green, blue) lies at x = 16 blue + red, y =
// green: its red-blue entry is x and its green entry 240 + y.
void DrawChart() {
  for (state.Red = 0; state.Red <= 15; state.Red++) {
    for (state.Green = 0; state.Green <= 15; state.Green++) {
      for (state.Blue = 0; state.Blue <= 14; state.Blue++) {
        int16_t x = (int16_t)(16 * state.Blue + state.Red);
        dualpage::PlotPair((uint16_t)rt::RangeCheck(x, 0, 65535),
                           (uint16_t)rt::RangeCheck(state.Green, 0, 65535),
                           (uint8_t)rt::RangeCheck(state.Red, 0, 255),
                           (uint8_t)rt::RangeCheck(state.Green, 0, 255),
                           (uint8_t)rt::RangeCheck(state.Blue, 0, 255));
      }
    }
  }
}

}  // namespace

void Main() {
  rt::SystemInit();
  crt::CrtInit();
  dualpage::DualPageInit();

  dualpage::SetDualMode();
  DrawChart();
  do {
    dualpage::FlipPage();
  } while (!crt::KeyPressed());
  // An extended key comes as two codes; both go.
  while (crt::KeyPressed()) crt::ReadKey();
  crt::TextMode(kColourText);

  rt::Halt(0);
}

}  // namespace colchart
