// The eight help documents, compiled into the front end and parsed once at start.
import library from './documents/library.md?raw';
import repository from './documents/repository.md?raw';
import changes from './documents/changes.md?raw';
import branches from './documents/branches.md?raw';
import sync from './documents/sync.md?raw';
import history from './documents/history.md?raw';
import settings from './documents/settings.md?raw';
import tour from './documents/tour.md?raw';
import { parseDocument } from './helpParser.js';

export const documentTexts = [library, repository, changes, branches, sync, history, settings, tour];
export const helpDocuments = documentTexts.map(parseDocument);
export const allTopics = helpDocuments.flatMap((doc) => doc.topics);
