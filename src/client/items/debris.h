// Debris: casings and chips that fly and come to rest.
#pragma once

// Moves the flying debris and appends what came to rest to the resting lists.
void UpdateDebris();
