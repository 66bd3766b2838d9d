// Preparing the client's world after the assets are loaded.
#pragma once

// Sets the initial camera record and loads the map's building files.
void PrepareClientWorld();
