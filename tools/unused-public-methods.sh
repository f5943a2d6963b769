#!/usr/bin/env bash
# Lists the public member functions declared in src/'s headers that nothing
# in src/ calls, each with where its callers are instead (tests/, bench/, or
# nowhere), and ends with the counts:
#     tools/unused-public-methods.sh [repository folder]
#
# How it reads the code, and so what it gets wrong:
# - A public member function is a declaration in a public (or public slots)
#   section of a class or struct in a src/ header, written as
#   "... name(" at the class's own brace depth. Constructors, destructors,
#   operators, "= delete"/"= default", overrides (their callers are the base
#   class or Qt) and signals (emitted, not called) are left out. Overloads
#   count once per class and name.
# - A caller is any line of a .h/.cpp file that has "name(" or "::name"
#   outside a // comment, other than the declaration itself and a definition
#   "Class::name(" that starts at column 0.
# - It matches names, not types: a call of another class's function of the
#   same name counts as a caller, so the figure is a lower bound. Macros,
#   #if'd-out code, block comments that do not start a line, and string
#   literals holding "name(" are read as code.
# Not part of the test suite: it reports a figure, it does not judge one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Public member functions: file<TAB>line<TAB>class<TAB>name.
declarations() {
  find src -name '*.h' | sort | while read -r header; do
    awk -v file="$header" '
    function top() { return stack_n > 0 ? stack_n : 0 }
    function judge(text, line, klass,   before, name) {
      # text: one whole declaration, comments and strings blanked.
      if (text ~ /(^|[^A-Za-z0-9_])(override|final)([^A-Za-z0-9_]|$)/) return
      if (text ~ /=[ \t]*(delete|default)[ \t]*;/) return
      before = substr(text, 1, index(text, "(") - 1)
      if (before ~ /=/ || before ~ /operator/ || before ~ /~/) return
      if (gsub(/</, "<", before) != gsub(/>/, ">", before)) return
      if (!match(before, /[A-Za-z_][A-Za-z0-9_]*[ \t]*$/)) return
      name = substr(before, RSTART, RLENGTH); sub(/[ \t]+$/, "", name)
      if (name == klass || name ~ /^Q_[A-Z_]+$/ || name ~ /^(return|if|for|while|switch|sizeof|decltype|alignas|static_assert|noexcept)$/) return
      if (before ~ /^[ \t]*(using|friend|typedef|template|Q_[A-Z_]+)([^A-Za-z0-9_]|$)/) return
      key = klass SUBSEP name
      if (key in seen) return
      seen[key] = 1
      printf "%s\t%d\t%s\t%s\n", file, line, klass, name
    }
    {
      line = $0
      # Block comments, then line comments, strings and characters.
      if (incomment) { if (index(line, "*/")) { line = substr(line, index(line, "*/") + 2); incomment = 0 } else next }
      while (match(line, /\/\*/)) {
        rest = substr(line, RSTART + 2)
        if (index(rest, "*/")) line = substr(line, 1, RSTART - 1) " " substr(rest, index(rest, "*/") + 2)
        else { line = substr(line, 1, RSTART - 1); incomment = 1 }
      }
      gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
      gsub(/'\''([^'\''\\]|\\.)+'\''/, "'\'' '\''", line)
      sub(/\/\/.*/, "", line)

      # A declaration that runs over several lines is judged whole.
      if (pending != "") {
        pending = pending " " line
        if (pending ~ /[;{]/ && split(pending, a, "(") - 1 <= split(pending, b, ")") - 1) { judge(pending, pending_line, pending_class); pending = "" }
      } else if (stack_n > 0 && depth == stack_depth[stack_n]) {
        if (match(line, /^[ \t]*(public|protected|private)([ \t]+(slots|Q_SLOTS))?[ \t]*:/)) {
          access[stack_n] = line ~ /^[ \t]*public/ ? "public" : "hidden"
        } else if (line ~ /^[ \t]*(signals|Q_SIGNALS)[ \t]*:/) {
          access[stack_n] = "hidden"
        } else if (access[stack_n] == "public" && index(line, "(") && line !~ /^[ \t]*(class|struct|enum)[ \t]/) {
          if (line ~ /[;{]/ && split(line, a, "(") - 1 <= split(line, b, ")") - 1) judge(line, FNR, stack_name[stack_n])
          else { pending = line; pending_line = FNR; pending_class = stack_name[stack_n] }
        }
      }

      # A class or struct opens here (not a forward declaration).
      if (match(line, /^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*/) && line !~ /;[ \t]*$/ && line !~ /^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*;/) {
        head = line
        sub(/^[ \t]*(class|struct)[ \t]+/, "", head)
        sub(/[ \t]*(final)?[ \t]*(:[^:].*|\{.*)?$/, "", head)
        n = split(head, words, /[ \t]+/)
        open_name = words[n]; open_kind = line ~ /^[ \t]*struct/ ? "public" : "hidden"
      }
      for (i = 1; i <= length(line); ++i) {
        c = substr(line, i, 1)
        if (c == "{") {
          ++depth
          if (open_name != "") { ++stack_n; stack_name[stack_n] = open_name; stack_depth[stack_n] = depth; access[stack_n] = open_kind; open_name = "" }
        } else if (c == "}") {
          if (stack_n > 0 && stack_depth[stack_n] == depth) --stack_n
          --depth
        } else if (c == ";" && open_name != "" && depth >= 0) {
          open_name = ""
        }
      }
    }' "$header"
  done
}

# Lines that call `name` (see above), as "file:line:text", from the folders given.
callers() {
  local klass=$1 name=$2 decl=$3; shift 3
  grep -rnE --include='*.h' --include='*.cpp' "(\\b${name}[[:space:]]*\\(|::${name}\\b)" "$@" 2>/dev/null \
    | awk -v decl="$decl" -v klass="$klass" -v name="$name" '
      {
        split($0, p, ":"); where = p[1] ":" p[2]
        text = substr($0, length(where) + 2)
        if (where == decl) next
        code = text; sub(/\/\/.*/, "", code)
        if (code !~ ("(^|[^A-Za-z0-9_])" name "[ \t]*\\(") && code !~ ("::" name "([^A-Za-z0-9_]|$)")) next
        if (code ~ ("^[^ \t].*(^|[^A-Za-z0-9_])" klass "::" name "[ \t]*\\(")) next
        print
      }'
}

total=0 tests_only=0 nowhere=0
while IFS=$'\t' read -r file line klass name; do
  if [ -n "$(callers "$klass" "$name" "$file:$line" src | head -1)" ]; then
    continue
  fi
  total=$((total + 1))
  if [ -n "$(callers "$klass" "$name" "$file:$line" tests bench | head -1)" ]; then
    tests_only=$((tests_only + 1))
    echo "$file:$line: $klass::$name: called only from tests or bench"
  else
    nowhere=$((nowhere + 1))
    echo "$file:$line: $klass::$name: called from nowhere"
  fi
done < <(declarations)
echo "$total public methods in src/ headers with no caller in src/ ($tests_only called only from tests or bench, $nowhere from nowhere)"
