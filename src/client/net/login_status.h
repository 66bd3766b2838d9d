// The one-line state of the master-server login, drawn in the bottom-left
// corner of the front-end screens, and the server browser's line on why it
// lists nothing while the login is not done.
#pragma once

constexpr int LOGIN_STATUS_TEXT_SIZE = 32;
constexpr float LOGIN_STATUS_X = 16.0f;
constexpr float LOGIN_STATUS_Y = 560.0f;
constexpr float LOGIN_STATUS_SIZE = 12.0f;

// Writes the status text for the login's state into out (empty when nothing
// is to be shown); returns its length.
int LoginStatusText(char* out, int size);
// Draws the status line (nothing after a failed login).
void DrawLoginStatus();

constexpr int BROWSER_LOGIN_TEXT_SIZE = 128;

// The server browser lists nothing until the master login is done: the one
// line that says why the list is empty (no identity, the login still under
// way, no answer from the master, the login refused) into out, "" once
// logged in; returns its length.
int BrowserLoginText(char* out, int size);
