// Stand-ins for traffic functions the level generation calls before the
// traffic code exists. Each is replaced by the real function of the same
// name.
#include "vehicles/nav_graph.h"

void BuildNavGraph() {}
