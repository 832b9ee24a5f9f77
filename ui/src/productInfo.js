// The product's own record: the page title, the header and the preference keys read it.
export const productInfo = Object.freeze({
  name: 'Morvik',
  version: '0.2.0',
  identifier: 'dev.brisvandell.morvik',
  slug: 'morvik',
});
