// The route's entry, loaded lazily by AppRoutes so the dashboard stays out of the login's bundle.
import { AdminDashboard } from './admin/AdminDashboard';

export default function AdminScreen() {
  return <AdminDashboard />;
}
