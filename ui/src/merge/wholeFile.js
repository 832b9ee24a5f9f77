// The whole-file screen of a conflict without lines to pick: its sentence and the two sides' buttons.
export function wholeFileChoice(kind, ours, theirs) {
  switch (kind) {
    case 'binary':
      return { sentence: 'A binary file: there are no lines to pick. Take one side\'s version whole.', ours: `Take ${ours}'s version`, theirs: `Take ${theirs}'s version` };
    case 'deleted_by_us':
      return { sentence: `${ours} deleted it; ${theirs} changed it.`, ours: `Delete it (${ours})`, theirs: `Keep ${theirs}'s version` };
    case 'deleted_by_them':
      return { sentence: `${ours} changed it; ${theirs} deleted it.`, ours: `Keep ${ours}'s version`, theirs: `Delete it (${theirs})` };
    case 'renamed':
      return { sentence: "The sides disagree on this file's name.", ours: `Take ${ours}'s`, theirs: `Take ${theirs}'s` };
    case 'submodule':
      return { sentence: 'A submodule: each side points it at a different commit.', ours: `Take ${ours}'s commit`, theirs: `Take ${theirs}'s commit` };
    default:
      return { sentence: "Over 2 MB: too large to show in the panes. Take one side's version whole.", ours: `Take ${ours}'s version`, theirs: `Take ${theirs}'s version` };
  }
}
