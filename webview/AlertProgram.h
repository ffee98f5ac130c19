#pragma once

// What the windowed launcher and its alert program share. The launcher starts the program
// beside it only when it has an error to show, so the toolkit's libraries, and everything
// they take of a process, live in a process of their own.
//
// The program is started with its standard output and error, the environment and the
// working directory of the launcher, /dev/null as standard input, and one end of a stream
// socket as descriptor ALERT_CHANNEL. The launcher writes the text to the socket and shuts
// its side down for writing; the program reads the text to the end, shows it, and answers
// with one byte before it ends. Its one argument is the launcher's file name, which names
// the web engine's cache and storage folders, as it names the window's class.

// Each word size has a program of its own, so that one application folder can ship the
// windowed launchers of both.
constexpr const char* ALERT_PROGRAM_FILE_64 = "launcher-alert";
constexpr const char* ALERT_PROGRAM_FILE_32 = "launcher-alert32";
constexpr const char* ALERT_PROGRAM_FILE = sizeof(void*) == 8 ? ALERT_PROGRAM_FILE_64 : ALERT_PROGRAM_FILE_32;

constexpr int ALERT_CHANNEL = 3;

// The user has closed the alert: the text was shown.
constexpr char ALERT_CLOSED = 'C';
// The alert could not be shown or could not stay (no display, the display went away, the
// page failed): the program has written the text to standard error itself.
constexpr char ALERT_TEXT_WRITTEN = 'W';
// The program ended without either answer (it could not start, crashed or was killed): the
// launcher writes the text. When the launcher has gone while the alert was up, the program
// writes the text and ends, as no one is left to answer.
