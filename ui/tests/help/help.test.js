import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { allTopics, helpDocuments } from '@/help/helpDocuments.js';
import { inlineText, parseBlocks, parseDocument, parseInline } from '@/help/helpParser.js';
import { searchTopics } from '@/help/helpSearch.js';
import { topicIndex } from '@/help/topicIndex.js';

const sectionOrder = ['What it is', 'How to use it', 'Try it', 'In git', 'Safety', 'In short'];

function links(nodes, out = []) {
  for (const n of nodes) {
    if (n.type === 'link') out.push(n.topic);
    if (n.children) links(n.children, out);
  }
  return out;
}

function topicLinks(topic) {
  const out = [];
  for (const s of topic.sections) {
    for (const b of s.blocks) {
      if (b.type === 'paragraph') links(b.content, out);
      if (b.items) for (const item of b.items) links(item, out);
    }
  }
  return out;
}

describe('help parser', () => {
  it('reads titles, ids, flags and sections, dropping lines outside sections', () => {
    const doc = parseDocument(
      'dropped\r\n# Doc \r\n## One\r\n<!--  id: one ; git;risky -->\r\nlost\r\n### What it is\r\nHello\r\nworld\r\n## Two\r\n### A\r\n#### deeper\r\n',
    );
    expect(doc.title).toBe('Doc');
    expect(doc.topics.map((t) => [t.id, t.title, t.git, t.risky, t.category])).toEqual([
      ['one', 'One', true, true, 'Doc'],
      ['', 'Two', false, false, 'Doc'],
    ]);
    expect(doc.topics[0].sections).toEqual([
      { heading: 'What it is', blocks: [{ type: 'paragraph', content: [{ type: 'text', text: 'Hello world' }] }] },
    ]);
    expect(doc.topics[1].sections[0].blocks[0].content[0].text).toBe('#### deeper');
    expect(doc.topics[0].searchText).toBe('one\nhello world');
  });

  it('reads lists, continuations, task lists and code blocks', () => {
    const blocks = parseBlocks([
      'intro',
      '- a',
      '  more',
      '* b',
      '1. n',
      'text',
      '',
      '- [ ] t1',
      '- [ ] t2',
      '',
      '- [ ] x',
      '- y',
      '```sh ignored',
      '  keep  ',
      '- not a list',
      '```',
      '```',
      'unclosed',
    ]);
    expect(blocks.map((b) => b.type)).toEqual(['paragraph', 'bullets', 'numbers', 'paragraph', 'tasks', 'bullets', 'code', 'code']);
    expect(blocks[1].items.map(inlineText)).toEqual(['a more', 'b']);
    expect(blocks[4].items.map(inlineText)).toEqual(['t1', 't2']);
    expect(blocks[5].items.map(inlineText)).toEqual(['[ ] x', 'y']);
    expect(blocks[6].text).toBe('  keep  \n- not a list');
    expect(blocks[7].text).toBe('unclosed');
  });

  it.each([
    ['`a*b*`', [{ type: 'code', text: 'a*b*' }]],
    ['**bold *em***', [{ type: 'strong', children: [{ type: 'text', text: 'bold *em' }] }, { type: 'text', text: '*' }]],
    ['*em* * no*', [{ type: 'em', children: [{ type: 'text', text: 'em' }] }, { type: 'text', text: ' * no*' }]],
    ['[go **x**](#tour)', [{ type: 'link', topic: 'tour', children: [{ type: 'text', text: 'go ' }, { type: 'strong', children: [{ type: 'text', text: 'x' }] }] }]],
    ['[no](http://x) `open', [{ type: 'text', text: '[no](http://x) `open' }]],
  ])('inline %s', (text, expected) => {
    expect(parseInline(text)).toEqual(expected);
  });
});

describe('help documents', () => {
  it('hold eight documents and 59 unique topics with well-formed ids', () => {
    expect(helpDocuments.map((d) => d.title)).toEqual([
      'The Library',
      'The repository view',
      'Changes and commits',
      'Branches, tags and checkout',
      'Push, pull and fetch',
      'Changing history',
      'Settings',
      'Tour',
    ]);
    expect(allTopics).toHaveLength(59);
    expect(topicIndex.size).toBe(59);
    for (const t of allTopics) expect(t.id).toMatch(/^[a-z0-9-]+$/);
  });

  it('give every topic its sections in order, and resolvable links', () => {
    for (const topic of allTopics) {
      const headings = topic.sections.map((s) => s.heading);
      expect(headings, topic.id).toContain('What it is');
      expect(headings.at(-1), topic.id).toBe('In short');
      expect(headings.includes('In git'), topic.id).toBe(topic.git);
      expect(headings.includes('Safety'), topic.id).toBe(topic.risky);
      const order = headings.map((h) => sectionOrder.indexOf(h));
      expect(order, topic.id).toEqual([...order].sort((a, b) => a - b));
      expect(order, topic.id).not.toContain(-1);
      if (topic.git) expect(topic.sections.find((s) => s.heading === 'In git').blocks[0].type, topic.id).toBe('code');
      for (const id of topicLinks(topic)) expect(topicIndex.has(id), `${topic.id} links ${id}`).toBe(true);
    }
  });

  it('give the tour chapters a task list to try', () => {
    const chapters = allTopics.filter((t) => t.id.startsWith('tour-'));
    expect(chapters).toHaveLength(8);
    for (const t of chapters) expect(t.sections.find((s) => s.heading === 'Try it').blocks[0].type).toBe('tasks');
  });

  it('know every help id the front end uses', () => {
    const source = join(import.meta.dirname, '../../src');
    const used = new Set();
    const walk = (dir) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) walk(path);
        else if (/\.(vue|js)$/.test(entry.name)) {
          const text = readFileSync(path, 'utf8');
          for (const m of text.matchAll(/(?<![:\w-])(?:topic|help)="([a-z0-9-]+)"/g)) used.add(m[1]);
          for (const m of text.matchAll(/showHelp\('([a-z0-9-]+)'\)/g)) used.add(m[1]);
        }
      }
    };
    walk(source);
    expect(used.size).toBeGreaterThan(0);
    for (const id of used) expect(topicIndex.has(id), id).toBe(true);
  });
});

describe('help search', () => {
  it('matches every word in any case, title matches first', () => {
    const ids = searchTopics('  STATUS   Log ').map((t) => t.id);
    expect(ids[0]).toBe('status-log');
    expect(ids.length).toBeGreaterThan(1);
    expect(searchTopics('status log').map((t) => t.id)).toEqual(ids);
    expect(searchTopics('   ')).toEqual([]);
    expect(searchTopics('zzzqqq')).toEqual([]);
  });
});
