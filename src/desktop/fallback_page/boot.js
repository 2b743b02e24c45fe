document.getElementById('mode').textContent =
  window.__KELT_HOST__ ? 'Modo: ' + window.__KELT_HOST__.mode : 'Modo: web';
