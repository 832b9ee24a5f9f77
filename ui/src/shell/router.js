// The window's routes, in hash history: the address is "#" and the route's path.
import { createRouter, createWebHashHistory } from 'vue-router';
import HomeView from '@/views/HomeView.vue';
import RepoView from '@/views/RepoView.vue';
import SettingsView from '@/views/SettingsView.vue';
import GrendakView from '@/views/GrendakView.vue';

export const routes = [
  { path: '/', name: 'home', component: HomeView },
  { path: '/repo/:id', name: 'repo', component: RepoView, props: true },
  { path: '/settings', name: 'settings', component: SettingsView },
  { path: '/grendak', name: 'grendak', component: GrendakView },
];

export function makeRouter(history = createWebHashHistory()) {
  return createRouter({ history, routes });
}
