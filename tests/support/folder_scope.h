#pragma once

// Working folders for the life of an object: the game's data folder (the
// loaders read relative paths such as "font/vcr.png") or any other one. The
// old folder is entered again when the object goes.

#include <string>

// $VELMORA_DATA_DIR, else "data" (ctest runs the tests in the build folder,
// whose data set that is).
std::string TestGameDataFolder();

// Enters a folder for the life of the object, or from Enter to Leave (a
// fixture that must be back in its old folder at a given step of its
// TearDown).
class CwdScope {
public:
    CwdScope() = default;
    explicit CwdScope(const std::string& dir) { Enter(dir); }
    ~CwdScope() { Leave(); }
    CwdScope(const CwdScope&) = delete;
    CwdScope& operator=(const CwdScope&) = delete;
    // Leaves a folder entered before, then enters dir; false when it cannot.
    bool Enter(const std::string& dir);
    // Back to the folder the scope was entered from; nothing when not in one.
    void Leave();
    bool ok() const { return entered; }

private:
    std::string previous;
    bool entered = false;
};

// Enters the game's data folder (TestGameDataFolder) for the life of the
// object.
class DataDirScope : public CwdScope {
public:
    DataDirScope() : CwdScope(TestGameDataFolder()) {}
};
