#pragma once

#include <string>

// The textual path forms the launcher stores and shows: runs of "/" fold into one,
// except that a leading pair before a name stays (a root name such as "//srv").
// std::filesystem keeps the text as given, so these forms are computed here.
namespace PathText {

std::string collapse(const std::string& text);

// Parent of a path in the folded form ("/opt/app/x" -> "/opt/app", "/x" -> "/",
// "dir/" -> "dir", "x" -> "").
std::string parent(const std::string& text);

// The last component's extension from its last dot on; none when that dot is the
// component's first character.
std::string extension(const std::string& text);

// The folded path made absolute against the current directory; "." and ".." stay
// and links are not resolved. Throws std::filesystem::filesystem_error when the
// current directory cannot be read.
std::string absolute(const std::string& text);

// The folded path, taken from `base` when it is relative.
std::string resolveAgainst(const std::string& base, const std::string& text);

// The file the kernel started for this process (/proc/self/exe, links resolved).
// Throws a message text when it cannot be read.
std::string runningExecutable();

// Presence of an entry itself (a link counts even when its target is missing).
// A missing entry or a component that is no directory is absent; every other
// failure of the examination throws std::filesystem::filesystem_error.
bool entryExists(const std::string& text);

}
