"""The one exception type of the package."""
from __future__ import annotations

STATUS_ARGUMENT = 1
STATUS_INPUT = 2
STATUS_MEMORY = 3
STATUS_INTERNAL = 4


class Error(Exception):
    """A call the korvalin C API refused, or arguments it cannot take.

    ``str(error)`` is the C API's message, naming the file, option or value at
    fault; ``error.status`` is its status: 1 for an argument (a closed set, an
    array of the wrong shape), 2 for input the tools refuse (a folder, file,
    option or data), 3 for lack of memory, 4 for anything else.
    """

    def __init__(self, message: str, status: int = STATUS_INPUT) -> None:
        super().__init__(message)
        self.status = status
