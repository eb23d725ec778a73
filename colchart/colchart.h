// The colour chart: all 3840 colours that the colour pairs mix, 240 x 16
// pixels in the top left corner, shown until a key is pressed.
#ifndef COLCHART_COLCHART_H
#define COLCHART_COLCHART_H

#include <stdint.h>

namespace colchart {

struct State {
  int16_t Red = 0;    // 0..15
  int16_t Green = 0;  // 0..15
  int16_t Blue = 0;   // 0..14
};

extern State state;

// The program: start-up, the chart, page alternation until a key, the end.
void Main();

}  // namespace colchart

#endif
