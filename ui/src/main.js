// Start-up: the page's title, the stored appearance kept applied, then the application mounted.
import { createApp } from 'vue';
import App from './App.vue';
import { productInfo } from './productInfo.js';
import { startAppearance } from './preferences/useAppearance.js';
import { makeRouter } from './shell/router.js';
import './styles/index.css';

document.title = productInfo.name;
startAppearance();
createApp(App).use(makeRouter()).mount('#app');
