// Every help topic by its id, as the help documents give them; a help link shows the id of a topic
// that is not in it.
import { allTopics } from './helpDocuments.js';

export const topicIndex = new Map(allTopics.map((topic) => [topic.id, topic]));

export function topicTitle(id) {
  return topicIndex.get(id)?.title ?? id;
}

// A topic's one-line summary, which some buttons show as their tooltip; empty for an unknown id.
export function topicSummary(id) {
  return topicIndex.get(id)?.summary ?? '';
}
