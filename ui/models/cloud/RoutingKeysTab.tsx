export function RoutingKeysTab() {
  return <section aria-label="Proveedores Cloud" />;
}
