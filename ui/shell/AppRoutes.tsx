import { lazy, Suspense } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import { ForgotPasswordScreen } from './account/ForgotPasswordScreen';
import { LoginScreen } from './account/LoginScreen';
import { RegisterScreen } from './account/RegisterScreen';
import { ResetPasswordScreen } from './account/ResetPasswordScreen';
import { VerifyEmailScreen } from './account/VerifyEmailScreen';
import { RequireAdmin, RequireSession } from './guards';

// The workspace and the dashboard are loaded only once a session opens them.
const WorkspaceScreen = lazy(() => import('../workspace/WorkspaceScreen'));
const AdminScreen = lazy(() => import('./AdminScreen'));

export function AppRoutes() {
  return (
    <Suspense fallback={null}>
      <Routes>
        <Route path="/" element={<Navigate to="/login" replace />} />
        <Route path="/login" element={<LoginScreen />} />
        <Route path="/register" element={<RegisterScreen />} />
        <Route path="/verify-email" element={<VerifyEmailScreen />} />
        <Route path="/forgot-password" element={<ForgotPasswordScreen />} />
        <Route path="/reset-password" element={<ResetPasswordScreen />} />
        <Route
          path="/app"
          element={
            <RequireSession>
              <WorkspaceScreen />
            </RequireSession>
          }
        />
        <Route
          path="/ceo"
          element={
            <RequireAdmin>
              <AdminScreen />
            </RequireAdmin>
          }
        />
        <Route path="*" element={<Navigate to="/login" replace />} />
      </Routes>
    </Suspense>
  );
}
