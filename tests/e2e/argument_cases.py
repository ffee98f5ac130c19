"""Program arguments holding empty words, shared by both launchers' cases that compare what the
Java program's main method receives with what it receives under `java` on the same jar."""

# name, command-line words, configured argument values (one kavri.main.argument line each)
EMPTY_WORD_CASES = [
    ("empty word between two", ["a", "", "b"], []),
    ("one empty word", [""], []),
    ("two empty words", ["", ""], []),
    ("empty word last", ["a", ""], []),
    ("empty word first", ["", "a"], []),
    ("configured values after the words", ["a", ""], ["x", "", "y"]),
    ("configured values after empty words only", ["", ""], ["", "x"]),
]


def argument_lines(values):
    """The configuration lines of the configured values."""
    return ["kavri.main.argument=" + value for value in values]


def java_words(words, values):
    """The command line that hands `java` the same arguments: the words as they are, then the
    configured values, of which an empty one leaves no trace."""
    return list(words) + [value for value in values if value]
