#!/usr/bin/env python3
# The ten largest classes of kestrow/ by lines of function bodies at a revision: the non-blank,
# non-comment lines between a "Class::method(" definition in a .cpp and its closing "}" at column 0,
# summed per class (bodies inline in headers are not counted). Usage: tools/class-sizes.py REV
import re, subprocess, sys, collections
rev = sys.argv[1]
files = subprocess.run(["git","ls-tree","-r","--name-only",rev,"kestrow"],capture_output=True,text=True).stdout.split()
sizes = collections.Counter()
defn = re.compile(r'^[A-Za-z_][\w:<>,\s\*&]*?\b([A-Za-z_]\w*)::~?[A-Za-z_]\w*\s*\(')
for f in files:
    if not f.endswith(".cpp"): continue
    text = subprocess.run(["git","show",f"{rev}:{f}"],capture_output=True,text=True).stdout.split("\n")
    i = 0
    while i < len(text):
        m = defn.match(text[i])
        if m and not text[i].rstrip().endswith(";"):
            cls = m.group(1)
            # body: from the line with the opening brace at depth to the closing "}" at column 0
            j = i
            while j < len(text) and not text[j].startswith("}"):
                j += 1
            body = [l for l in text[i+1:j] if l.strip() and not l.strip().startswith("//")]
            sizes[cls] += len(body)
            i = j + 1
        else:
            i += 1
for cls, n in sizes.most_common(10):
    print(f"{n:6d} {cls}")
