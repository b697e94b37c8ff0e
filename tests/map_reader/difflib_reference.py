"""Reference answers from Python's difflib for the similarity tests.

Reads a JSON list of cases {"names": [...], "candidate": "..."} from the file named on the command
line and prints, for each case, the matching-character count of every name against the candidate
and the closest name at cutoff 0.6 (or null).
"""
import difflib
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    cases = json.load(f)

answers = []
for case in cases:
    candidate = case["candidate"]
    matcher = difflib.SequenceMatcher(None)
    matcher.set_seq2(candidate)
    counts = []
    for name in case["names"]:
        matcher.set_seq1(name)
        counts.append(sum(block.size for block in matcher.get_matching_blocks()))
    best = difflib.get_close_matches(candidate, case["names"], n=1, cutoff=0.6)
    answers.append({"matches": counts, "closest": best[0] if best else None})

json.dump(answers, sys.stdout)
