// One call that puts every folder's tables back to the start-up state, so
// that each test (or a tool that runs several jobs in one process) starts
// clean. It lives in the app because the app may include every folder.
#pragma once

// Calls the reset of every folder, lowest first: foundation, draw, sim,
// world, models, render, collision, humans, items, vehicles, rules, net,
// controls, hud, audio, computer, app. What stays: the GL
// context and its function table, the start-up folders (startDir,
// profileDir), the timer frequency and a running diagnostics console.
void ResetEverything();

// The app's own globals back to the start-up state: start-up, camera,
// client start, main loop, menus, rule files, screen slots, Steam layer,
// window mode, and the simulation core's call table back on the real
// functions.
void ResetAppState();
