// Stand-ins for the vehicle code until it lands: traffic has no street
// graph. Each body is deleted when the real function of the same name is
// written (a second definition would not link); this file goes with the last
// of them.
#include "vehicles/nav_graph.h"

void BuildNavGraph() {}
