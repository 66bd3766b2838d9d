// The listen server's account roster and its server files.
#pragma once

// Loads the listen server's roster, admin list and ban list.
void LoadServerDatabase();
