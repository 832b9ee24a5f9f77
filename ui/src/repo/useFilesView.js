// The layout of changed-file lists, "tree" or "plain", shared by the panels and stored.
import { ref } from 'vue';
import { readFilesViewPlain } from '@/preferences/preferences.js';
import { writeText } from '@/preferences/storage.js';

export function useFilesView() {
  const tree = ref(!readFilesViewPlain());
  function setTree(on) {
    tree.value = on;
    writeText('files-view', on ? 'tree' : 'plain');
  }
  return { tree, setTree };
}
