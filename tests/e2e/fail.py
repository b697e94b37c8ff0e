class Fail(Exception):
    """A check of the end-to-end run did not hold; the message says which and what was seen."""
