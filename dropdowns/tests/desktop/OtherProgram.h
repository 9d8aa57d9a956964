#pragma once

// Another program on the X server, as far as the server can tell: a connection of its own with a
// window it can give the keyboard focus to. (Apart from the tests' other files: X's names clash
// with the forms' ones.)
class TOtherProgram {
public:
    TOtherProgram();
    ~TOtherProgram();
    TOtherProgram(const TOtherProgram&) = delete;
    TOtherProgram& operator=(const TOtherProgram&) = delete;

    bool Connected() const { return FDisplay != nullptr; }
    // Its window takes the keyboard focus.
    void TakeFocus();
    // The focus goes back to the window under the pointer.
    void GiveFocusBack();

private:
    void* FDisplay = nullptr;
    unsigned long FWindow = 0;
};
