// Searching every topic: all words must appear; topics whose title holds them all come first.
import { allTopics } from './helpDocuments.js';

export function searchWords(text) {
  return text.toLowerCase().split(/\s+/).filter(Boolean);
}

export function searchTopics(text, topics = allTopics) {
  const words = searchWords(text);
  if (words.length === 0) return [];
  const found = topics.filter((t) => words.every((w) => t.searchText.includes(w)));
  const inTitle = (t) => words.every((w) => t.title.toLowerCase().includes(w));
  return [...found.filter(inTitle), ...found.filter((t) => !inTitle(t))];
}
