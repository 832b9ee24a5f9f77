// Screenshots of a page in the dark and the light theme, switched on the spot. Transitions are
// finished first: the colours of a control would otherwise be caught half-way.
import { join } from 'node:path';

export async function screenshotThemes(page, folder, name) {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
    await page.screenshot({ path: join(folder, `${name}-${theme}.png`), animations: 'disabled' });
  }
}
