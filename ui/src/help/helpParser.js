// The help documents' small markdown dialect: a document title, topics with an id and flags,
// sections, and blocks of paragraphs, lists, task lists and code.

const idLine = /^<!--\s*id:\s*([a-z0-9-]+)\s*((?:;\s*[a-z]+\s*)*)-->$/;
const bulletItem = /^[-*]\s+(.*)$/;
const numberItem = /^\d+\.\s+(.*)$/;
const fence = '```';

function readIdLine(line) {
  const match = idLine.exec((line ?? '').trim());
  if (!match) return null;
  const flags = match[2]
    .split(';')
    .map((f) => f.trim())
    .filter(Boolean);
  return { id: match[1], flags };
}

// Inline content, left to right; at each point the first form that matches wins.
export function parseInline(text) {
  const out = [];
  let plain = '';
  const flush = () => {
    if (plain) out.push({ type: 'text', text: plain });
    plain = '';
  };
  let i = 0;
  while (i < text.length) {
    const rest = text.slice(i);
    let m;
    if ((m = /^`([^`]+)`/.exec(rest))) {
      flush();
      out.push({ type: 'code', text: m[1] });
    } else if ((m = /^\*\*(.+?)\*\*/.exec(rest))) {
      flush();
      out.push({ type: 'strong', children: parseInline(m[1]) });
    } else if ((m = /^\*([^*\s][^*]*)\*/.exec(rest))) {
      flush();
      out.push({ type: 'em', children: parseInline(m[1]) });
    } else if ((m = /^\[([^\]]+)\]\(#([a-z0-9-]+)\)/.exec(rest))) {
      flush();
      out.push({ type: 'link', topic: m[2], children: parseInline(m[1]) });
    } else {
      plain += text[i];
      i += 1;
      continue;
    }
    i += m[0].length;
  }
  flush();
  return out;
}

export function inlineText(nodes) {
  return nodes.map((n) => (n.type === 'text' || n.type === 'code' ? n.text : inlineText(n.children))).join('');
}

function finishList(list) {
  const task = list.items.every((item) => item.startsWith('[ ] '));
  const items = (task ? list.items.map((item) => item.slice(4)) : list.items).map(parseInline);
  return { type: task ? 'tasks' : list.type, items };
}

export function parseBlocks(lines) {
  const blocks = [];
  let paragraph = null;
  let list = null;
  const end = () => {
    if (paragraph) blocks.push({ type: 'paragraph', content: parseInline(paragraph.join(' ')) });
    if (list) blocks.push(finishList(list));
    paragraph = null;
    list = null;
  };
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    const trimmed = line.trim();
    if (trimmed.startsWith(fence)) {
      end();
      const code = [];
      for (i += 1; i < lines.length && !lines[i].trim().startsWith(fence); i += 1) code.push(lines[i]);
      blocks.push({ type: 'code', text: code.join('\n') });
      continue;
    }
    if (trimmed === '') {
      end();
      continue;
    }
    const indented = /^\s/.test(line);
    const bullet = indented ? null : bulletItem.exec(line);
    const numbered = indented || bullet ? null : numberItem.exec(line);
    if (bullet || numbered) {
      const type = bullet ? 'bullets' : 'numbers';
      if (!list || list.type !== type) {
        end();
        list = { type, items: [] };
      }
      list.items.push((bullet ?? numbered)[1]);
    } else if (indented && list) {
      list.items[list.items.length - 1] += ` ${trimmed}`;
    } else {
      if (list) {
        blocks.push(finishList(list));
        list = null;
      }
      paragraph ??= [];
      paragraph.push(trimmed);
    }
  }
  end();
  return blocks;
}

function blockText(block) {
  if (block.type === 'paragraph') return inlineText(block.content);
  if (block.type === 'code') return block.text;
  return block.items.map(inlineText).join(' ');
}

export function topicSearchText(topic) {
  const lines = [topic.title];
  for (const section of topic.sections) for (const block of section.blocks) lines.push(blockText(block));
  return lines.join('\n').toLowerCase();
}

export function parseDocument(text) {
  const lines = text.split(/\r?\n/);
  const doc = { title: '', topics: [] };
  let topic = null;
  let section = null;
  const closeSection = () => {
    if (section) topic.sections.push({ heading: section.heading, blocks: parseBlocks(section.lines) });
    section = null;
  };
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (line.startsWith('# ')) {
      doc.title = line.slice(2).trim();
    } else if (line.startsWith('## ')) {
      closeSection();
      const head = readIdLine(lines[i + 1]);
      if (head) i += 1;
      topic = {
        id: head?.id ?? '',
        title: line.slice(3).trim(),
        category: doc.title,
        git: head?.flags.includes('git') ?? false,
        risky: head?.flags.includes('risky') ?? false,
        sections: [],
      };
      doc.topics.push(topic);
    } else if (line.startsWith('### ') && topic) {
      closeSection();
      section = { heading: line.slice(4).trim(), lines: [] };
    } else if (section) {
      section.lines.push(line);
    }
  }
  closeSection();
  for (const t of doc.topics) {
    t.category = doc.title;
    t.searchText = topicSearchText(t);
  }
  return doc;
}
