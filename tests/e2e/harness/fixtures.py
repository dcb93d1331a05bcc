"""Fixture pages that tests serve as the market origin."""
import os

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(__file__)), "fixtures")


def fixture(*parts, **replacements):
    with open(os.path.join(FIXTURES, *parts)) as f:
        text = f.read()
    for key, value in replacements.items():
        text = text.replace(f"__{key.upper()}__", value)
    return text
