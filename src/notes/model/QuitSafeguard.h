#pragma once

class NotesManager;

// The last step before a main window closes and the application quits:
// every pending edit is written, and the text of a note that cannot be
// written is kept in the recovery folder. The user is told which notes went
// there, with a button that shows them in the file manager. When even that
// copy cannot be written, the window stays open and the user chooses to try
// again, to go back to the notes, or to quit and lose their unsaved text.
class QuitSafeguard
{
public:
    // Button titles of the two alerts.
    static const char *const okButton;
    static const char *const showButton;
    static const char *const tryAgainButton;
    static const char *const cancelButton;
    static const char *const loseButton;

    // Whether the window may close. Shows the alerts above.
    static bool mayClose(NotesManager &notes);
};
