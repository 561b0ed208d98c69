"""Writes the source of a large program for the loader benchmark: 10,000 texts in five
languages, 1,000 icons and about 100,000 items."""
import sys

out = sys.stdout
out.write(".languages en cs de pl sk\n")
for i in range(1000):
    out.write(f".icon i{i} = fill {2 + i % 222}\n")
for i in range(10000):
    out.write(f'text t{i} = "text {i}" cs:"text {i} cs" de:"Text {i}" pl:"tekst {i}" sk:"text {i} sk"\n')
out.write("function main\n  iparam\n    command_line\n  oparam\n    return_code\n  .body\n")
for i in range(29000):  # each `return_code N` is three items: the command, its literal, a digit
    out.write(f"    return_code {i % 10}\n")
